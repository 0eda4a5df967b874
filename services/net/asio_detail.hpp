#pragma once
// Asio and Beast types behind the public network headers. Only the network translation units
// include this (they are slow to compile); everything else sees plain C++ types.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "net/event_loop.hpp"
#include "net/upgrade.hpp"

namespace talvo::net {

// The io_context of an EventLoop (defined in event_loop.cpp).
boost::asio::io_context& io_context(EventLoop& loop);

namespace detail {

struct UpgradedConnection {
  boost::asio::ip::tcp::socket socket;
  boost::beast::http::request<boost::beast::http::string_body> request;
};

}  // namespace detail
}  // namespace talvo::net
