// The energy network's block position is the one both libraries share.
#pragma once

#include "common/block_pos.h"

namespace vellicor {
using common::BlockPos;
using common::BlockPosHash;
}  // namespace vellicor
