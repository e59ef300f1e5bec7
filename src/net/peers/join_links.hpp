// What the host shows so that a friend can join from a browser: its links, one per
// address of this machine, and the first as a QR code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace net {

// "http://192.168.1.5:24737/?code=K7QZ-P3MA" (the code as shown) for each IPv4 address the host
// listens on: every non-loopback one of the machine for 0.0.0.0, else the address given.
std::vector<std::string> join_links(const std::string& listen_address, std::uint16_t port,
                                    const std::string& code);

// The text as a QR code in half-block characters, dark on light with its quiet zone,
// one line of text per two rows of modules; "" where this build has no QR encoder.
std::vector<std::string> qr_code_lines(const std::string& text);

}  // namespace net
