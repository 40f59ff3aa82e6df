#pragma once

namespace quendle::core {

class frmQndAuthorize;
class frmQuendle;

// Ends the program on a termination signal as its windows would: the main window, when shown,
// closes as Exit closes it (other windows closed, the user's sign-on and exclusive-use marks
// cleared, the main connection closed); else the logon window, when shown, cancels. Either may
// be null. With neither on screen the event loops are left; the start-up checks requested().
// Nothing is done while the program's closing runs (gblnClosing): it ends the program already.
void EndOnTermination(frmQndAuthorize* logon, frmQuendle* mainWindow);

} // namespace quendle::core
