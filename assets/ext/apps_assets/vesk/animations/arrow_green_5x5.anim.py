from _arrow import arrow


def build():
    return arrow("#0AE974")
