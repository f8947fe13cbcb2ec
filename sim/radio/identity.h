/// The key and the certificates that a device gets when it is made.
#pragma once

#include <memory>
#include <string>

#include "sim/radio/frame.h"

struct evp_pkey_st;
struct x509_st;

namespace sim {

/// A P-256 key with its certificate, an intermediate's and a root's. Each device has a root of its
/// own; the keys of the two issuers are thrown away.
class Identity {
public:
    /// Makes a new one.
    Identity();

    /// From what `pem` gave.
    explicit Identity(const std::string& pem);

    /// All of it, the key too.
    std::string pem() const;

    std::string root_pem() const;
    Record device_der() const;
    Record intermediate_der() const;

    /// ECDSA over the message's SHA-256, in DER.
    Record sign(RecordView message) const;

private:
    std::shared_ptr<evp_pkey_st> key_;
    std::shared_ptr<x509_st> device_;
    std::shared_ptr<x509_st> intermediate_;
    std::shared_ptr<x509_st> root_;
};

}  // namespace sim
