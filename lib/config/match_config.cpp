#include "config/match_config.h"

namespace tarnwhisk::config {

RequestConfig MatchConfig::into_request_config() && {
  RequestConfig config{.methods = std::move(methods),
                       .urls = std::move(urls),
                       .headers = std::move(headers),
                       .query = std::move(query),
                       .graphql = std::move(graphql)};
  if (method) config.methods.push_back(*std::move(method));
  if (url) config.urls.push_back(*std::move(url));
  if (!body.empty()) config.body = std::move(body);
  return config;
}

}  // namespace tarnwhisk::config
