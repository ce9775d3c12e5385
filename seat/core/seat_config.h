#pragma once
// The seat's address file CltCfg.dat (the station's address and port, as a
// zlib stream) and the station address dialog the windows provide for a seat
// that has none.
//
// Thread contract: the UI thread reads and writes the file at start-up, before
// the connection thread runs; SetAddressDialog is safe from any thread.

#include <cstdint>
#include <functional>
#include <string>

// Reads CltCfg.dat of ProgramDir into CltStationIP and CltStationPort. A
// missing, empty or damaged file, one without an address, or one whose
// address the connect cannot use (cv::ParseStationIP) counts as no
// address: then the address dialog asks and the file is written anew.
// False only when the dialog was cancelled (or none is installed).
bool LoadClientConfig(const std::string& ProgramDir);
// The same for the program folder (cv::ClientProgramDir()).
bool LoadClientConfig();

namespace cv {

// The station address dialog: shown modally with the current values; false
// when cancelled. IP and Port hold what was typed on return.
using TAddressDialogFunc = std::function<bool(std::string& IP, std::string& Port)>;
void SetAddressDialog(TAddressDialogFunc Func);

// The program folder of the seat, with a trailing separator: the environment
// variable CV_HOME when set, else the executable's folder.
std::string ClientProgramDir();

// Writes CltCfg.dat of ProgramDir (with its trailing separator) anew; false
// when the file cannot be written.
bool WriteClientConfig(const std::string& ProgramDir, const std::string& IP, uint16_t Port);
// Reads "IP[:PORT]" as the address dialog takes it: an address the connect can
// use (cv::ParseStationIP) and a port from 1024 to 49151, 7788 when none is
// given. False with Why otherwise.
bool ParseStationAddress(const std::string& Text, std::string& IP, uint16_t& Port, std::string& Why);

// Text of CltCfg.dat: the zlib stream of IP CR LF port CR LF.
std::string BuildClientConfig(const std::string& IP, uint16_t Port);
// Reads the first 100 bytes of a CltCfg.dat image. False (IP empty, Port
// 7788) when they do not hold a complete zlib stream.
bool ParseClientConfig(const std::string& Bytes, std::string& IP, uint16_t& Port);

}  // namespace cv
