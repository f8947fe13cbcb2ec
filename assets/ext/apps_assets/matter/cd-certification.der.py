from _placeholder import declaration


def build() -> bytes:
    return declaration("certification")
