#pragma once
// Link previews from a fixed local table: the services never fetch an address a message names.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace talvo::workspaces {

// The lookup key of a web address: scheme and host lower-cased, no fragment, no trailing slash;
// with `use_root` only "scheme://host". nullopt when it is not an http(s) address.
[[nodiscard]] std::optional<std::string> preview_key(std::string_view url, bool use_root);

// {title, image: {url, logo}} for a known address, nullopt otherwise.
[[nodiscard]] std::optional<nlohmann::json> link_preview(std::string_view url, bool use_root);

}  // namespace talvo::workspaces
