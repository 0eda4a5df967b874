#pragma once
// The connection and invitation endpoints of the people service, and what the rest of it (sign-up,
// account deletion, the membership lookup) asks of them. Every invitation and connection change is
// announced to its two people only.
#include <string_view>

#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo::people {

void add_connection_routes(Router::Scope& scope, ServiceContext& context);

// A new account: connected to the support account, and the owner of the invitations sent to its
// number before it existed (their senders are told). Runs inside the sign-up's transaction.
void welcome_account(ServiceContext& context, std::string_view user_id, std::string_view mobile_number);

// Before an account is deleted: its connections and invitations end, with their workspaces, and
// the other people are told.
void forget_account_links(ServiceContext& context, std::string_view user_id);

// Counts a looked-up number against the caller's hourly budget: 429 too-many-lookups when spent.
void admit_lookup(ServiceContext& context, std::string_view user_id, std::string_view number);

}  // namespace talvo::people
