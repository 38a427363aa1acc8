#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace Percentile {

// The smallest value that at least `fraction` of the values do not exceed; `values` is not empty.
inline double of(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(fraction * double(values.size())));
    return values[std::max<size_t>(rank, 1) - 1];
}

} // namespace Percentile
