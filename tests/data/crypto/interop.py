#!/usr/bin/python3
"""Independent RSA-OAEP and Blowfish-CFB operations for the key holder's interoperability tests.

Every argument and result is hex text; results go to stdout, one per line.
Exit 77 when the cryptography module (or its Blowfish) is not available.
"""
import sys
import warnings

warnings.simplefilter("ignore")

try:
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import padding, rsa
    from cryptography.hazmat.primitives.ciphers import Cipher, modes
    try:
        from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
    except ImportError:
        from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
except ImportError as error:
    print("cryptography module not available: %s" % error)
    sys.exit(77)

OAEP = padding.OAEP(mgf=padding.MGF1(algorithm=hashes.SHA1()), algorithm=hashes.SHA1(), label=None)


def public_der(key):
    return key.public_bytes(serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo)


def private_der(key):
    return key.private_bytes(serialization.Encoding.DER, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def out(data):
    print(data.hex().upper())


def main(args):
    command = args[0]
    values = [bytes.fromhex(a) for a in args[1:]] if command != "keypair" else []
    if command == "check":
        return 0
    if command == "keypair":
        key = rsa.generate_private_key(public_exponent=65537, key_size=int(args[1]))
        out(public_der(key.public_key()))
        out(private_der(key))
    elif command == "oaep-encrypt":
        out(serialization.load_der_public_key(values[0]).encrypt(values[1], OAEP))
    elif command == "oaep-decrypt":
        out(serialization.load_der_private_key(values[0], password=None).decrypt(values[1], OAEP))
    elif command == "reencode":
        out(public_der(serialization.load_der_public_key(values[0])))
        out(private_der(serialization.load_der_private_key(values[1], password=None)))
    elif command in ("blowfish-cfb-encrypt", "blowfish-cfb-decrypt"):
        cipher = Cipher(Blowfish(values[0]), modes.CFB(bytes(8)))
        worker = cipher.encryptor() if command == "blowfish-cfb-encrypt" else cipher.decryptor()
        out(worker.update(values[1]) + worker.finalize())
    else:
        print("unknown command " + command)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
