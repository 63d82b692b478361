// Any bytes through the HTTP/1 request reader, as a connection feeds them: the requests it reads do not depend on how
// the bytes are split into reads, whose size the first byte of the input chooses, from 1 to 256. A head that is wrong
// may be refused as soon as it is seen or only once it is whole, so one split may refuse while another still waits,
// or refuse it for another fault.

#include <optional>
#include <string>
#include <vector>

#include "net/request_parser.h"
#include "tests/fuzz/driver/target.h"

namespace {

using tarnwhisk::net::Limits;
using tarnwhisk::net::ParseError;
using tarnwhisk::net::Request;
using tarnwhisk::net::RequestParser;

struct Outcome {
  std::vector<std::string> requests;
  std::optional<ParseError> error;
};

std::string describe(const Request& request) {
  std::string text = request.method + ' ' + request.target + '\n';
  for (const auto& header : request.headers) text += header.name + ':' + header.value + '\n';
  return text + (request.body ? *request.body : std::string("(absent)"));
}

Outcome parse(std::string_view input, std::size_t read_size) {
  RequestParser parser(Limits{.head = 512, .body = 64});
  Outcome outcome;
  std::string buffer;
  while (!input.empty() || !buffer.empty()) {
    const std::size_t taken = std::min(read_size, input.size());
    buffer.append(input.substr(0, taken));
    input.remove_prefix(taken);
    const auto used = parser.feed(buffer);
    if (!used) {
      outcome.error = used.error();
      return outcome;
    }
    tarnwhisk::fuzz::require(*used <= buffer.size());
    buffer.erase(0, *used);
    if (parser.done()) {
      outcome.requests.push_back(describe(parser.take()));
      parser.next();
    } else if (taken == 0) {
      break;
    }
  }
  return outcome;
}

}  // namespace

FUZZ_TARGET(input) {
  if (input.empty()) return;
  const std::size_t read_size = std::size_t{1} + static_cast<unsigned char>(input.front());
  input.remove_prefix(1);
  const Outcome whole = parse(input, input.size() + 1);
  const Outcome split = parse(input, read_size);
  tarnwhisk::fuzz::require(split.requests == whole.requests);
}
