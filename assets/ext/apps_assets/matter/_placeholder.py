"""Stands in for a certification declaration, which only the standard's owner can sign.

To ship a real one, put it here as `cd-<kind>.der` in place of that kind's script.
"""

SEQUENCE = 0x30
UTF8_STRING = 0x0C


def declaration(kind: str) -> bytes:
    """Well-formed DER that no real controller accepts."""
    text = f"Placeholder, not a certification declaration: {kind}".encode()
    return bytes([SEQUENCE, len(text) + 2, UTF8_STRING, len(text)]) + text
