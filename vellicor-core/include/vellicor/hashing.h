// The engine's names for the shared seeded hash (common/hashing.h), so that
// every map of this library hashes with the one function.
#pragma once

#include "common/hashing.h"

namespace vellicor {

using common::default_shard_count;
using common::hash_bytes;
using common::hash_coords;
using common::hash_mix;
using common::kHashK0;
using common::kHashK1;
using common::kHashK2;
using common::kHashK3;
using common::random_hash_seed;

}  // namespace vellicor
