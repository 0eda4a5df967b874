#include "seed/demo_seed.hpp"

namespace talvo {

void seed_demo(ServiceContext&) {}

}  // namespace talvo
