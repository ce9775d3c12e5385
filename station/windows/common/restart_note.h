#pragma once
// The note every station window shows when it closes after changing what the station reads
// only at start (the seats' lists, the song library, the settings).

namespace cv {

inline constexpr const char* kRestartNote = "设置已成功被保存，请注意：须要重启工作站才能生效！";

}  // namespace cv
