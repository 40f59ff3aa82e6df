#include "main/edits/testkit/EditsTestSupport.h"

namespace quendle::edits::testing {

// Compiled here alone: an absolute path on every test's command line would keep the compiler cache
// from serving a checkout in another folder.
const QString kBuiltFolder = QStringLiteral(QUENDLE_TRELKA_DIR);
const QString kDemoMetafile = QStringLiteral(QUENDLE_DEMO_METAFILE);

} // namespace quendle::edits::testing
