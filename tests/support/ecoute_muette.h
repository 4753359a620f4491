// A TCP listener on the loopback that accepts connections and never
// answers, as a hung server or another service's port would.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace regen::testing {

class EcouteMuette {
 public:
  EcouteMuette() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 4) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l) == 0)
      port_ = std::to_string(ntohs(a.sin_port));
  }
  ~EcouteMuette() { close(fd_); }
  EcouteMuette(const EcouteMuette&) = delete;
  EcouteMuette& operator=(const EcouteMuette&) = delete;
  // Empty when the listener could not be set up.
  const std::string& port() const { return port_; }

 private:
  int fd_;
  std::string port_;
};

}  // namespace regen::testing
