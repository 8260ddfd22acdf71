/*
 * Checks the function name that a log record carries, one function shape at a time. NameCases()
 * pairs a tag with a callable that makes the shape log and with the name expected in the record.
 * The parameterized test installs the in-memory logger, runs the callable, keeps the records whose
 * message equals the tag and compares their function names. The tag is the only link between a
 * table row and its log statement, so the two texts must stay identical. The shapes sit at file
 * level or in ordinary classes because the expected names depend on the scopes around them.
 */
#include "diagnostics/FunctionName.h"

#include "LogCapture.h"
#include "platform/com/HResult.h"

#include <gmock/gmock.h>

#include <cctype>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

using veyra::Severity;

// Real functions of every shape the system writes; each logs one record tagged with the
// shape's name, and the test reads back the function name the record carries.

void logFromFreeFunction()
{
    VEYRA_LOG(Severity::Info) << "free";
}

// Both the return type and the parameter list hold qualified names of their own, yet the record
// must read just "describeProbe".
std::string describeProbe(const std::string& text, int)
{
    VEYRA_LOG(Severity::Info) << "free with return type";
    return text;
}

namespace veyra::probe {
void InitProbe()
{
    VEYRA_LOG(Severity::Info) << "namespaced";
}
// No function encloses this lambda, so its name ends in "<lambda>" after the namespace. The
// lambdas inside CLogProbe's members differ: they take the name of the member around them.
inline const auto kNamespaceLambda = [] { VEYRA_LOG(Severity::Info) << "namespace lambda"; };
}  // namespace veyra::probe

namespace {
void logFromHiddenFunction()
{
    VEYRA_LOG(Severity::Info) << "anonymous namespace";
}
}  // namespace

// The expected name is plain "twice": neither the template parameter nor the deduced int may show
// in it.
template <class T>
T twice(T value)
{
    VEYRA_LOG(Severity::Info) << "function template";
    return value + value;
}

template <class T>
struct TProbe {
    // The function pointer parameter puts parentheses inside the parameter list, and the return
    // type carries template brackets. The name still has to come out as "TProbe::collect", without
    // the arguments int and double.
    template <class U>
    std::vector<T> collect(U, void (*)(int)) const
    {
        VEYRA_LOG(Severity::Info) << "template member";
        return {};
    }
};

class CLogProbe {
public:
    // Each case that creates a CLogProbe also logs this record and the destructor's, which is why
    // the test filters by tag instead of expecting a single record in the sink.
    CLogProbe() { VEYRA_LOG(Severity::Info) << "constructor"; }
    virtual ~CLogProbe() { VEYRA_LOG(Severity::Info) << "destructor"; }

    // Reached only by a new expression, so the probes that other cases create on the stack or as
    // temporaries add no "operator new" record. The name contains a space, which must survive when
    // the return type is cut off.
    static void* operator new(std::size_t size)
    {
        VEYRA_LOG(Severity::Info) << "operator new";
        return ::operator new(size);
    }
    static void operator delete(void* pointer) { ::operator delete(pointer); }

    virtual HRESULT GetStreamCount(DWORD* inputs, DWORD*)
    {
        VEYRA_LOG(Severity::Info) << "virtual member";
        return inputs == nullptr ? E_POINTER : S_OK;
    }
    static HRESULT InitLogging()
    {
        VEYRA_LOG(Severity::Info) << "static member";
        return S_OK;
    }
    // The const& qualifiers follow the parameter list and must not leak into the name.
    const char* name() const&
    {
        VEYRA_LOG(Severity::Info) << "qualified member";
        return "probe";
    }
    bool operator==(const CLogProbe&) const
    {
        VEYRA_LOG(Severity::Info) << "operator==";
        return true;
    }
    // The "<" here and the "<<" below belong to the name and open no template argument list, so
    // they must not be matched as brackets.
    bool operator<(const CLogProbe&) const
    {
        VEYRA_LOG(Severity::Info) << "operator<";
        return false;
    }
    CLogProbe& operator<<(int)
    {
        VEYRA_LOG(Severity::Info) << "operator<<";
        return *this;
    }
    // The first pair of parentheses is part of the name and only the second is the parameter list;
    // cutting at the first "(" would leave "CLogProbe::operator".
    void operator()(int) const { VEYRA_LOG(Severity::Info) << "operator()"; }
    // A conversion operator has no separate return type in front; the type after the keyword is
    // part of the name, giving "CLogProbe::operator int".
    explicit operator int() const
    {
        VEYRA_LOG(Severity::Info) << "conversion operator";
        return 0;
    }
    // One call logs four shapes, and four table rows share it, each picking out its own tag. The
    // three lambdas report RunWorker itself, while the local class's member keeps its full path,
    // "CLogProbe::RunWorker::Local::step".
    void RunWorker()
    {
        const auto lambda = [this] {
            VEYRA_LOG(Severity::Info) << "lambda";
            const auto nested = [] { VEYRA_LOG(Severity::Info) << "nested lambda"; };
            nested();
        };
        lambda();
        const auto generic = [](auto value) {
            VEYRA_LOG(Severity::Info) << "generic lambda";
            return value;
        };
        generic(1.5);
        struct Local {
            void step() { VEYRA_LOG(Severity::Info) << "local class"; }
        };
        Local{}.step();
    }
    // The enclosing member is const, so its qualifier stands between its parameter list and the
    // lambda; the result must still be just "CLogProbe::Inspect".
    void Inspect() const
    {
        [] { VEYRA_LOG(Severity::Info) << "lambda in const member"; }();
    }

    struct Inner {
        void run() { VEYRA_LOG(Severity::Info) << "nested class"; }
    };

    // __PRETTY_FUNCTION__ has to be expanded here and passed on: inside the helper it would name
    // the helper.
    void Apply() { LogForCaller(__PRETTY_FUNCTION__); }

private:
    static void LogForCaller(const char* caller)
    {
        VEYRA_LOG_AS(Severity::Info, caller) << "helper for its caller";
    }
};

namespace {

struct NameCase {
    const char* tag;
    std::function<void()> emit;
    const char* expected;
};

// The table is a function-local static, built on the first call, so it is complete whenever the
// suite instantiation asks for its size or a tag.
const std::vector<NameCase>& NameCases()
{
    static const std::vector<NameCase> cases = {
        {"free", logFromFreeFunction, "logFromFreeFunction"},
        {"free with return type", [] { describeProbe("x", 1); }, "describeProbe"},
        {"namespaced", veyra::probe::InitProbe, "veyra::probe::InitProbe"},
        {"namespace lambda", veyra::probe::kNamespaceLambda, "veyra::probe::<lambda>"},
        {"anonymous namespace", logFromHiddenFunction, "{anonymous}::logFromHiddenFunction"},
        {"function template", [] { twice(2); }, "twice"},
        {"template member", [] { TProbe<int>{}.collect(1.5, nullptr); }, "TProbe::collect"},
        {"constructor", [] { CLogProbe probe; }, "CLogProbe::CLogProbe"},
        {"destructor", [] { CLogProbe probe; }, "CLogProbe::~CLogProbe"},
        {"operator new", [] { delete new CLogProbe; }, "CLogProbe::operator new"},
        {"virtual member", [] { CLogProbe().GetStreamCount(nullptr, nullptr); },
         "CLogProbe::GetStreamCount"},
        {"static member", [] { CLogProbe::InitLogging(); }, "CLogProbe::InitLogging"},
        {"qualified member",
         [] {
             CLogProbe probe;
             probe.name();
         },
         "CLogProbe::name"},
        {"operator==",
         [] {
             CLogProbe probe;
             (void)(probe == probe);
         },
         "CLogProbe::operator=="},
        {"operator<",
         [] {
             CLogProbe probe;
             (void)(probe < probe);
         },
         "CLogProbe::operator<"},
        {"operator<<", [] { CLogProbe() << 1; }, "CLogProbe::operator<<"},
        {"operator()", [] { CLogProbe()(1); }, "CLogProbe::operator()"},
        {"conversion operator", [] { (void)static_cast<int>(CLogProbe()); },
         "CLogProbe::operator int"},
        {"lambda", [] { CLogProbe().RunWorker(); }, "CLogProbe::RunWorker"},
        {"nested lambda", [] { CLogProbe().RunWorker(); }, "CLogProbe::RunWorker"},
        {"generic lambda", [] { CLogProbe().RunWorker(); }, "CLogProbe::RunWorker"},
        {"local class", [] { CLogProbe().RunWorker(); }, "CLogProbe::RunWorker::Local::step"},
        {"lambda in const member", [] { CLogProbe().Inspect(); }, "CLogProbe::Inspect"},
        {"nested class", [] { CLogProbe::Inner{}.run(); }, "CLogProbe::Inner::run"},
        {"helper for its caller", [] { CLogProbe().Apply(); }, "CLogProbe::Apply"},
    };
    return cases;
}

}  // namespace

// The parameter is an index into NameCases(), which both the test body and the name generator look
// up.
class QualifiedNameTest : public LogCapture, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(QualifiedNameTest, RecordNamesTheFunctionThatHoldsTheStatement)
{
    const NameCase& nameCase = NameCases().at(GetParam());
    install();
    nameCase.emit();
    std::vector<std::string> functions;
    for (const veyra::LoggedRecord& record : sink_->records()) {
        if (record.message == nameCase.tag) {
            functions.push_back(record.function);
        }
    }
    // ElementsAre with one value also fixes the count: a shape that logs nothing, or logs twice,
    // fails as surely as a wrong name. In the "constructor" case the destructor's record is in the
    // sink too but was filtered out above.
    EXPECT_THAT(functions, ::testing::ElementsAre(nameCase.expected)) << nameCase.tag;
}

INSTANTIATE_TEST_SUITE_P(Shapes, QualifiedNameTest,
                         ::testing::Range<std::size_t>(0, NameCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores. The index keeps them apart: "operator==", "operator<<"
                             // and "operator()" all become "operator__", but get the prefixes 13_,
                             // 15_ and 16_.
                             std::string name = std::to_string(info.param) + "_";
                             for (const char c : std::string(NameCases()[info.param].tag)) {
                                 // std::isalnum is undefined for negative values other than EOF,
                                 // hence the cast from a possibly signed char.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });
