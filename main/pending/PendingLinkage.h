#pragma once

namespace quendle::pending {

// Sends the pending window's interactive run to the linkage driver.
void installInteractiveLinkage();

} // namespace quendle::pending
