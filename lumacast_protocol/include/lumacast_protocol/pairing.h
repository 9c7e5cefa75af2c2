// Pairing: the 6-digit PIN and the "tavio://" pairing link a QR code carries.
#pragma once

#include <string>
#include <vector>

namespace lumacast {

// Six decimal digits, each drawn uniformly from the system's secure random source.
std::string generatePin();

// Uniform random index in [0, bound) from the system's secure random source (bound > 0).
unsigned secureRandomBelow(unsigned bound);

struct PairingInfo {
  std::string host;  // dotted IPv4
  int port = 0;
  std::string pin;
  std::string name;
  std::string id;
  std::vector<std::string> alt;  // further addresses, best first

  // tavio://host:port?pin=..&name=..&id=..[&alt=a%2Cb]
  std::string toString() const;
  std::string toUri() const { return toString(); }
};

// Query-component encoding: unreserved bytes kept, space as '+', all else %XX (upper case).
std::string encodeQueryComponent(const std::string& text);

}  // namespace lumacast
