#pragma once
// The route state of an application context with the map view's route
// readers installed, while it lives: what the map tools need to read a
// saved route and draw it.
#include <cstdint>
#include <string>
#include <vector>

struct gvm_app_context;

class maprender_route_host {
  public:
    explicit maprender_route_host(gvm_app_context* ctx);
    ~maprender_route_host();
    maprender_route_host(const maprender_route_host&) = delete;
    maprender_route_host& operator=(const maprender_route_host&) = delete;

    // Loads a saved route (the route state's format) from the file; false
    // with the reason in *error.
    bool load(const std::string& path, std::string* error);
    // The same from the file's bytes (name for the reason).
    bool load(const std::vector<uint8_t>& bytes, const std::string& name, std::string* error);

  private:
    gvm_app_context* ctx_;
    std::vector<uint64_t> block_;
    bool ok_ = false;
};
