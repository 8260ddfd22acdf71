// The frame path behind ProcessOutput. Decoding, effects and encoding are not
// built yet: a frame with the effects on fails instead of passing unprocessed.

#include "transform/Mft0.h"

HRESULT CMft0::OnProcessOutput(IMFMediaBuffer*, IMFMediaBuffer*)
{
    return E_NOTIMPL;
}
