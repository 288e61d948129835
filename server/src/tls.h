#pragma once
#include <string>
#include <vector>

namespace cloud {

// Makes a self-signed certificate (usable as its own CA file) and its key in
// cert_path/key_path unless both exist. Returns true when it made them.
// Throws std::runtime_error, also for a --san value that is neither a host
// name nor an IP address.
bool ensure_certificate(const std::string& cert_path, const std::string& key_path,
                        const std::vector<std::string>& extra_sans);

// Host names and IPs (as text) the certificate at path is valid for.
std::vector<std::string> certificate_names(const std::string& cert_path);

}  // namespace cloud
