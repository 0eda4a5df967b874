#pragma once
// `--seed demo`: demo accounts (and, as later services arrive, their content). Idempotent.
#include "core/service_context.hpp"

namespace talvo {

void seed_demo(ServiceContext& context);

}  // namespace talvo
