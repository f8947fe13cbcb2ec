from _placeholder import declaration


def build() -> bytes:
    return declaration("production")
