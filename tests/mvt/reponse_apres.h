// An input stream buffer for terminal questions in tests: it runs an action
// when the answer is first read (e.g. letting a lock go while the question is
// on the screen), then gives the answer.
#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <utility>

namespace regen::testing {

class ReponseApres : public std::streambuf {
 public:
  ReponseApres(std::string reponse, std::function<void()> avant)
      : reponse_(std::move(reponse)), avant_(std::move(avant)) {}

 protected:
  int_type underflow() override {
    if (avant_) {
      avant_();
      avant_ = nullptr;
      setg(reponse_.data(), reponse_.data(), reponse_.data() + reponse_.size());
    }
    return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
  }

 private:
  std::string reponse_;
  std::function<void()> avant_;
};

}  // namespace regen::testing
