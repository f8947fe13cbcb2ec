/*
 * Makes a certificate chain from root to intermediate to device, writes it as PEM text, reads it
 * back, and signs with the device key. The default constructor generates fresh keys; the other
 * takes the text that pem() wrote, so both must keep the same order of blocks: key, device,
 * intermediate, root. Smart pointers own the OpenSSL objects and carry the matching free
 * functions.
 */
#include "sim/radio/identity.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <functional>

#include "sim/fail.h"

namespace sim {
namespace {

using Key = std::shared_ptr<EVP_PKEY>;
using Certificate = std::shared_ptr<X509>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

struct Party {
    const char* name;
    bool is_issuer;
    Key key{EVP_EC_gen("P-256"), EVP_PKEY_free};
};

void set_name(X509_NAME* field, const char* name) {
    X509_NAME_add_entry_by_txt(field, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
}

Certificate certify(const Party& subject, const Party& issuer, long serial) {
    Certificate certificate{X509_new(), X509_free};
    X509* made = certificate.get();
    X509_set_version(made, X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(made), serial);
    ASN1_TIME_set_string_X509(X509_getm_notBefore(made), "20000101000000Z");
    ASN1_TIME_set_string_X509(X509_getm_notAfter(made), "99991231235959Z");
    set_name(X509_get_subject_name(made), subject.name);
    set_name(X509_get_issuer_name(made), issuer.name);
    X509_set_pubkey(made, subject.key.get());

    X509_EXTENSION* constraints =
        X509V3_EXT_conf_nid(nullptr, nullptr, NID_basic_constraints,
                            subject.is_issuer ? "critical,CA:TRUE" : "CA:FALSE");
    // X509_add_ext() stores a copy, so the extension is freed here. It has to be added before
    // X509_sign(), whose signature covers it.
    X509_add_ext(made, constraints, -1);
    X509_EXTENSION_free(constraints);
    if (X509_sign(made, issuer.key.get(), EVP_sha256()) == 0)
        fail("key store", "OpenSSL cannot certify a key");
    return certificate;
}

std::string text_written_by(const std::function<void(BIO*)>& write) {
    const Bio bio{BIO_new(BIO_s_mem()), BIO_free};
    write(bio.get());
    char* text;
    const size_t size = BIO_get_mem_data(bio.get(), &text);
    // The memory belongs to the BIO and goes with it, hence the copy into a string.
    return {text, size};
}

Record der_of(const Certificate& certificate) {
    // The first call only measures. The second moves the pointer it is given past what it wrote,
    // hence the separate out.
    Record der(i2d_X509(certificate.get(), nullptr));
    uint8_t* out = der.data();
    i2d_X509(certificate.get(), &out);
    return der;
}

}  // namespace

Identity::Identity() {
    const Party root{"Simulated root", true};
    const Party intermediate{"Simulated factory", true};
    const Party device{"Simulated device", false};
    root_ = certify(root, root, 1);
    intermediate_ = certify(intermediate, root, 2);
    device_ = certify(device, intermediate, 3);
    // Shares ownership, so the key outlives device; the issuers' keys go with their parties.
    key_ = device.key;
}

Identity::Identity(const std::string& pem) {
    const Bio bio{BIO_new_mem_buf(pem.data(), pem.size()), BIO_free};
    key_ = {PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free};
    // Each read takes the next certificate in the text. If one is absent, the later ones move up:
    // with two blocks, device_ and intermediate_ are filled and root_ stays null, which the test
    // below catches.
    for (Certificate* each : {&device_, &intermediate_, &root_}) {
        *each = {PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free};
    }
    if (!key_ || !root_) refuse("the key store's file is damaged");
}

std::string Identity::pem() const {
    return text_written_by([&](BIO* bio) {
        PEM_write_bio_PrivateKey(bio, key_.get(), nullptr, nullptr, 0, nullptr, nullptr);
        for (const auto& each : {device_, intermediate_, root_})
            PEM_write_bio_X509(bio, each.get());
    });
}

std::string Identity::root_pem() const {
    return text_written_by([&](BIO* bio) { PEM_write_bio_X509(bio, root_.get()); });
}

Record Identity::device_der() const {
    return der_of(device_);
}

Record Identity::intermediate_der() const {
    return der_of(intermediate_);
}

Record Identity::sign(RecordView message) const {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(),
                                                                          EVP_MD_CTX_free};
    // This is an upper bound: a DER signature varies in length, so the buffer is cut to the real
    // size after signing.
    size_t size = EVP_PKEY_get_size(key_.get());
    Record signature(size);
    EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get());
    if (EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) !=
        1) {
        fail("key store", "OpenSSL cannot sign");
    }
    signature.resize(size);
    return signature;
}

}  // namespace sim
