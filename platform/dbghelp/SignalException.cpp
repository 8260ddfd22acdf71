/*
 * Translates between a Linux x86-64 signal frame and the CONTEXT and EXCEPTION_RECORD structures
 * of Windows. ContextFromSignal comes first: RecordFromSignal takes the instruction and stack
 * pointers from the CONTEXT it filled, and only the page-fault error code from the raw frame.
 * ContextToSignal goes the other way, changing the frame in place. SignalOfException maps a code
 * back to a signal number. The functions keep no state and work only on the caller's structures.
 */
#include "platform/dbghelp/SignalException.h"

#include <cstdint>
#include <cstring>

namespace veyra::platform {
namespace {

// Selectors of 64-bit user code and data on this kernel.
constexpr WORD kUserDataSelector = 0x2b;

// The page-fault error code's bits: the access wrote, or fetched an instruction.
constexpr std::uint64_t kFaultWasWrite = 0x2;
constexpr std::uint64_t kFaultWasFetch = 0x10;

// How far below the stack pointer a fault still counts as running out of stack:
// the largest frame a function probes at once.
constexpr std::uintptr_t kStackProbeReach = 64 * 1024;

// Gives the access kind that the first exception parameter carries: 0 for a read, 1 for a write, 8
// for an instruction fetch. The fetch bit is tested first. Error code 0x14 gives 8, 0x6 gives 1
// and 0x4 gives 0.
DWORD AccessKind(const ucontext_t& signalContext)
{
    const auto errorCode = static_cast<std::uint64_t>(signalContext.uc_mcontext.gregs[REG_ERR]);
    if ((errorCode & kFaultWasFetch) != 0) {
        return 8;
    }
    return (errorCode & kFaultWasWrite) != 0 ? 1 : 0;
}

DWORD FloatingPointCode(int code)
{
    // Integer division by zero also arrives as SIGFPE, so integer codes are sorted out here too.
    // Any si_code not listed, FPE_FLTINV among them, becomes an invalid operation.
    switch (code) {
        case FPE_INTDIV:
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
            return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
            return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES:
            return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB:
            return EXCEPTION_FLT_STACK_CHECK;
        default:
            return EXCEPTION_FLT_INVALID_OPERATION;
    }
}

bool IsStackOverflow(const siginfo_t& info, const CONTEXT& context)
{
    // The fault must lie less than 64 KiB from Rsp on either side: a function may lower Rsp first
    // and then touch its frame above it. With Rsp at 0x20000, addresses 0x10001 to 0x2ffff count.
    // The lower bound adds to address instead of subtracting from Rsp, which would wrap for a
    // small Rsp. Address 0 is excluded, so a null access is not taken for an overflow.
    const auto address = reinterpret_cast<std::uintptr_t>(info.si_addr);
    return address != 0 && address < context.Rsp + kStackProbeReach &&
           address + kStackProbeReach > context.Rsp;
}

}  // namespace

void ContextFromSignal(const ucontext_t& signalContext, CONTEXT& context)
{
    // Fields the signal frame has no value for stay zero, and ContextFlags names the register
    // groups that were filled.
    std::memset(&context, 0, sizeof context);
    const greg_t* registers = signalContext.uc_mcontext.gregs;
    const auto reg = [registers](int index) { return static_cast<DWORD64>(registers[index]); };
    context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS;
    context.Rax = reg(REG_RAX);
    context.Rcx = reg(REG_RCX);
    context.Rdx = reg(REG_RDX);
    context.Rbx = reg(REG_RBX);
    context.Rsp = reg(REG_RSP);
    context.Rbp = reg(REG_RBP);
    context.Rsi = reg(REG_RSI);
    context.Rdi = reg(REG_RDI);
    context.R8 = reg(REG_R8);
    context.R9 = reg(REG_R9);
    context.R10 = reg(REG_R10);
    context.R11 = reg(REG_R11);
    context.R12 = reg(REG_R12);
    context.R13 = reg(REG_R13);
    context.R14 = reg(REG_R14);
    context.R15 = reg(REG_R15);
    context.Rip = reg(REG_RIP);
    context.EFlags = static_cast<DWORD>(reg(REG_EFL));
    // cs, gs and fs in the low three 16-bit fields; ss in the top one.
    const DWORD64 selectors = reg(REG_CSGSFS);
    // Each cast keeps the low 16 bits of the shifted value: 0x002b000000000033 gives cs 0x33, gs
    // 0, fs 0 and ss 0x2b.
    context.SegCs = static_cast<WORD>(selectors);
    context.SegGs = static_cast<WORD>(selectors >> 16);
    context.SegFs = static_cast<WORD>(selectors >> 32);
    const auto stackSelector = static_cast<WORD>(selectors >> 48);
    // A zero top field means that no stack selector was saved, so the usual one stands in.
    context.SegSs = stackSelector != 0 ? stackSelector : kUserDataSelector;
    // The frame has no slots for ds and es, so they get the constant.
    context.SegDs = kUserDataSelector;
    context.SegEs = kUserDataSelector;
    if (signalContext.uc_mcontext.fpregs != nullptr) {
        // The kernel saves the FXSAVE image, which is the platform's layout too.
        static_assert(sizeof(*signalContext.uc_mcontext.fpregs) == sizeof(XMM_SAVE_AREA32));
        // The size assertion above guards this raw copy. The flag is added only here, so
        // ContextToSignal can tell whether FltSave holds real state.
        std::memcpy(&context.FltSave, signalContext.uc_mcontext.fpregs, sizeof context.FltSave);
        context.MxCsr = context.FltSave.MxCsr;
        context.ContextFlags |= CONTEXT_FLOATING_POINT;
    }
}

void ContextToSignal(const CONTEXT& context, ucontext_t& signalContext)
{
    // The general registers are written whatever ContextFlags says, so the context must have them
    // all filled. The segment selectors stay as the kernel saved them.
    greg_t* registers = signalContext.uc_mcontext.gregs;
    const auto set = [registers](int index, DWORD64 value) {
        registers[index] = static_cast<greg_t>(value);
    };
    set(REG_RAX, context.Rax);
    set(REG_RCX, context.Rcx);
    set(REG_RDX, context.Rdx);
    set(REG_RBX, context.Rbx);
    set(REG_RSP, context.Rsp);
    set(REG_RBP, context.Rbp);
    set(REG_RSI, context.Rsi);
    set(REG_RDI, context.Rdi);
    set(REG_R8, context.R8);
    set(REG_R9, context.R9);
    set(REG_R10, context.R10);
    set(REG_R11, context.R11);
    set(REG_R12, context.R12);
    set(REG_R13, context.R13);
    set(REG_R14, context.R14);
    set(REG_R15, context.R15);
    set(REG_RIP, context.Rip);
    set(REG_EFL, context.EFlags);
    // The whole mask is compared because the Windows CONTEXT_ constants share an architecture bit,
    // and a non-zero test would pass without floating-point state.
    if (signalContext.uc_mcontext.fpregs != nullptr &&
        (context.ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT) {
        // MXCSR is restored from the copy inside FltSave; a change to context.MxCsr alone has no
        // effect.
        std::memcpy(signalContext.uc_mcontext.fpregs, &context.FltSave, sizeof context.FltSave);
    }
}

void RecordFromSignal(int signal, const siginfo_t& info, const ucontext_t& signalContext,
                      const CONTEXT& context, EXCEPTION_RECORD& record)
{
    // Cases that set no flags or parameters rely on these zeros.
    std::memset(&record, 0, sizeof record);
    record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
    const auto faultAddress = reinterpret_cast<ULONG_PTR>(info.si_addr);
    switch (signal) {
        case SIGSEGV:
            // Tested before the general case, since running out of stack is also a SIGSEGV. This
            // code carries no parameters.
            if (IsStackOverflow(info, context)) {
                record.ExceptionCode = EXCEPTION_STACK_OVERFLOW;
                break;
            }
            record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
            record.NumberParameters = 2;
            // A write to address 0x10 yields the parameters 1 and 0x10.
            record.ExceptionInformation[0] = AccessKind(signalContext);
            // A protection fault (a non-canonical address) names no address.
            record.ExceptionInformation[1] =
                info.si_code == SI_KERNEL ? ~ULONG_PTR{0} : faultAddress;
            break;
        case SIGBUS:
            if (info.si_code == BUS_ADRALN) {
                record.ExceptionCode = EXCEPTION_DATATYPE_MISALIGNMENT;
                break;
            }
            // Other bus errors, such as touching a mapped file beyond its end, are failures to
            // supply the page.
            record.ExceptionCode = EXCEPTION_IN_PAGE_ERROR;
            record.NumberParameters = 2;
            record.ExceptionInformation[0] = AccessKind(signalContext);
            record.ExceptionInformation[1] = faultAddress;
            break;
        case SIGILL:
            record.ExceptionCode = info.si_code == ILL_PRVOPC || info.si_code == ILL_PRVREG
                                       ? EXCEPTION_PRIV_INSTRUCTION
                                       : EXCEPTION_ILLEGAL_INSTRUCTION;
            break;
        case SIGFPE:
            record.ExceptionCode = FloatingPointCode(info.si_code);
            break;
        // Any signal not listed above lands here as well, and this is the only case marked as
        // noncontinuable.
        default:  // SIGABRT
            record.ExceptionCode = STATUS_FATAL_APP_EXIT;
            record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
            break;
    }
}

int SignalOfException(DWORD exceptionCode)
{
    // Several codes share a signal, so the exact code cannot be recovered from the result.
    // Breakpoints and denormal operands are mapped although RecordFromSignal produces neither;
    // STATUS_FATAL_APP_EXIT takes the default back to SIGABRT.
    switch (exceptionCode) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_STACK_OVERFLOW:
            return SIGSEGV;
        case EXCEPTION_IN_PAGE_ERROR:
        case EXCEPTION_DATATYPE_MISALIGNMENT:
            return SIGBUS;
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_PRIV_INSTRUCTION:
            return SIGILL;
        case EXCEPTION_BREAKPOINT:
            return SIGTRAP;
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_OVERFLOW:
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_INEXACT_RESULT:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_OVERFLOW:
        case EXCEPTION_FLT_STACK_CHECK:
        case EXCEPTION_FLT_UNDERFLOW:
            return SIGFPE;
        default:
            return SIGABRT;
    }
}

}  // namespace veyra::platform
