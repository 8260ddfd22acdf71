// Memory that runs out while a record is built drops the record and nothing else: the
// statement never throws into the code that logs.

#include "diagnostics/Log.h"

#include "LogCapture.h"
#include "tests/transform/FailingAllocation.h"

#include <string>
#include <vector>

using veyra::Hex;
using veyra::Severity;

namespace {

// Pieces long enough to leave the string's inline storage, of every kind a record takes.
const std::string kLongNarrow(64, 'n');
const std::u16string kLongWide(64, u'w');

void LogEveryKindOfPiece()
{
    VEYRA_LOG(Severity::Info) << kLongNarrow << "|" << kLongWide.c_str() << "|" << 42 << "|"
                              << Hex(0xC00D36B1u) << "|" << 1.5 << "|" << 'c' << "|" << true;
}

const std::string kWholeRecord = kLongNarrow + "|" + std::string(64, 'w') + "|42|c00d36b1|1.5|c|1";

using LogOutOfMemoryTest = LogCapture;

// Every allocation of building and writing the record fails once, in turn.
TEST_F(LogOutOfMemoryTest, FailedAllocationDropsTheWholeRecordAndThrowsNothing)
{
    install();
    bool failed = true;
    for (std::size_t nth = 0; failed; ++nth) {
        SCOPED_TRACE(nth);
        sink_->clear();
        {
            const ArmedAllocationFailure failure(nth);
            EXPECT_NO_THROW(LogEveryKindOfPiece());
            failed = failure.failed();
        }
        // Never a part of the record: either all of it or none.
        for (const std::string& message : sink_->messages()) {
            EXPECT_EQ(message, kWholeRecord);
        }
        if (!failed) {
            EXPECT_EQ(sink_->count(kWholeRecord), 1u);
        }
    }
    sink_->clear();
    LogEveryKindOfPiece();
    EXPECT_EQ(sink_->count(kWholeRecord), 1u);
}

}  // namespace
