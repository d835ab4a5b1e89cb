#pragma once

namespace rovendal::http {

// Whether a new connection may leave libcurl's default certificate bundle out and trust the
// system's certificates through libcurl's default certificate folder alone. By default libcurl
// gives OpenSSL both: the bundle, which is read and parsed whole for every new connection (well
// over a hundred certificates, the larger part of the CPU time of a short command), and the
// folder, in which the same certificates are named by subject hash, so that OpenSSL reads only
// the issuers a server's chain names. Yes only when libcurl has a default folder and it holds
// certificates named that way; otherwise the bundle stays.
bool trust_system_certificates_by_folder();

// Whether `folder` holds a certificate named the way OpenSSL looks one up: eight hexadecimal
// digits of the subject's hash, a dot and a sequence number ("5ad8a5d6.0").
bool folder_holds_certificates_by_hash(const char* folder);

}  // namespace rovendal::http
