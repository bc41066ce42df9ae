// Systems other than x86-64 run the scalar kernel.
#include "convert/kernel.hpp"

namespace {

constexpr named_kernel kernels[] = {{"scalar", convert_scalar}};

}  // namespace

// The one kernel here leaves the build's cap nothing to narrow.
const char* const kernel_cap = "auto";
const convert_kernel convert_block = convert_scalar;

const named_kernel* usable_kernels(std::size_t& count)
{
    count = 1;
    return kernels;
}
