// After how many frames a table's animation repeats: the longest run into
// a cycle and the least common multiple of the cycles, exactly.
#include <algorithm>
#include <string>

#include "algebra_parts.hpp"

namespace {

// A number of any size as decimal limbs of nine digits, lowest first.
using big_number = std::vector<uint32_t>;
constexpr uint32_t LIMB = 1000000000u;

void multiply(big_number& number, uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : number) {
        const uint64_t product = uint64_t{limb} * factor + carry;
        limb = static_cast<uint32_t>(product % LIMB);
        carry = product / LIMB;
    }
    while (carry > 0) {
        number.push_back(static_cast<uint32_t>(carry % LIMB));
        carry /= LIMB;
    }
}

std::string decimal_text(const big_number& number) {
    std::string text = std::to_string(number.back());
    for (size_t i = number.size() - 1; i-- > 0;) {
        const std::string limb = std::to_string(number[i]);
        text += std::string(9 - limb.size(), '0') + limb;
    }
    return text;
}

// The least common multiple of the lengths, exactly: the highest power of
// every prime that divides one of them.
std::string least_common_multiple(const std::vector<long>& all_lengths) {
    // Each length once: the identity has 65280 cycles, all of one length.
    std::vector<uint8_t> seen(static_cast<size_t>(TABLE_CELLS) + 1, 0);
    std::vector<long> lengths;
    for (long length : all_lengths) {
        if (!seen[static_cast<size_t>(length)]) lengths.push_back(length);
        seen[static_cast<size_t>(length)] = 1;
    }
    std::vector<uint32_t> highest_power(static_cast<size_t>(TABLE_CELLS) + 1, 1);
    for (long length : lengths) {
        long rest = length;
        for (long prime = 2; prime * prime <= rest; ++prime) {
            if (rest % prime != 0) continue;
            uint32_t power = 1;
            while (rest % prime == 0) {
                rest /= prime;
                power *= static_cast<uint32_t>(prime);
            }
            uint32_t& kept = highest_power[static_cast<size_t>(prime)];
            kept = std::max(kept, power);
        }
        if (rest > 1) {
            uint32_t& kept = highest_power[static_cast<size_t>(rest)];
            kept = std::max(kept, static_cast<uint32_t>(rest));
        }
    }
    big_number product{1};
    for (uint32_t power : highest_power) {
        if (power > 1) multiply(product, power);
    }
    return decimal_text(product);
}

}  // namespace

bool table_period::fits_frames(long limit, long& frames) const {
    long value = 0;
    for (char digit : cycle) {
        const long next = digit - '0';
        if (limit < next || value > (limit - next) / 10) return false;  // beyond the limit, before it overflows
        value = value * 10 + next;
    }
    frames = value;
    return true;
}

table_period period_of(const table_entries& table) {
    // The map of the cells, and one more node for the black of entries
    // outside the grid, which stays black.
    const int32_t black = TABLE_CELLS;
    const auto next = [&](int32_t node) {
        return node == black || table[static_cast<size_t>(node)] >= TABLE_CELLS ? black
                                                                                : int32_t{table[static_cast<size_t>(node)]};
    };
    // Every node once: the walk from it until a node already known, then
    // back along the walk, each node one frame further from its cycle than
    // the next one.
    constexpr int32_t UNSEEN = -1, ON_WALK = -2;
    std::vector<int32_t> run_in(static_cast<size_t>(TABLE_CELLS) + 1, UNSEEN);  // frames to the cycle
    std::vector<int32_t> walk;
    std::vector<long> lengths;
    table_period period;
    int32_t longest_run_in = 0;
    for (int32_t start = 0; start <= black; ++start) {
        if (run_in[static_cast<size_t>(start)] != UNSEEN) continue;
        walk.clear();
        int32_t node = start;
        while (run_in[static_cast<size_t>(node)] == UNSEEN) {
            run_in[static_cast<size_t>(node)] = ON_WALK;
            walk.push_back(node);
            node = next(node);
        }
        size_t end = walk.size();
        if (run_in[static_cast<size_t>(node)] == ON_WALK) {
            // A new cycle: from `node` to the end of the walk.
            const size_t first = static_cast<size_t>(std::find(walk.begin(), walk.end(), node) - walk.begin());
            for (size_t i = first; i < walk.size(); ++i) run_in[static_cast<size_t>(walk[i])] = 0;
            const long length = static_cast<long>(walk.size() - first);
            if (node != black) {
                lengths.push_back(length);
                ++period.cycles;
                period.cells_on_cycles += length;
                period.longest_cycle = std::max(period.longest_cycle, length);
            }
            end = first;
        }
        for (size_t i = end; i-- > 0;) {
            const int32_t steps = run_in[static_cast<size_t>(next(walk[i]))] + 1;
            run_in[static_cast<size_t>(walk[i])] = steps;
            longest_run_in = std::max(longest_run_in, steps);
        }
    }
    period.lead_in = std::to_string(longest_run_in);
    period.cycle = least_common_multiple(lengths);
    return period;
}

