/*
 * Makes table cells through the shared creation helper, with the cell's own init() as the
 * initialising step.
 */
#include "engine/gui/CCTableViewCell.h"

#include "engine/foundation/CreateInitialised.h"

namespace stage2d {
namespace extension {

CCTableViewCell* CCTableViewCell::create() {
    return createInitialised<CCTableViewCell>([](CCTableViewCell* cell) { return cell->init(); });
}

}  // namespace extension
}  // namespace stage2d
