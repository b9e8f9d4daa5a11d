// The steps of an export run that its progress is reported after.
#pragma once

namespace palvo {

enum class ExportStep { messageRow, conversation };

} // namespace palvo
