#include "fatfs_test_util.h"

#include <fstream>
#include <sstream>

PreparedDrive::PreparedDrive(unsigned count, uint64_t drive_bytes) {
    image_ = folder_.add("E.img", drive_bytes);
    MyPartitionTable pt;
    if (!pt.OpenDisk("E") || !pt.CreateTable(count, 1474560)) throw std::runtime_error("cannot lay out E:");
    pt.FormatAll(true);
    for (unsigned i = 0; i < count; ++i) starts_.push_back(pt.GetEntry(static_cast<int>(i))->start_sector);
    pt.CloseDisk();
}

std::string PreparedDrive::mtools_image(int floppy) const {
    return image_ + "@@" + std::to_string(static_cast<uint64_t>(starts_[floppy]) * 512);
}

std::string PreparedDrive::mtools(const std::string& command, int floppy, const std::string& args) {
    std::string out;
    int rc = fixtures::run("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0 " + command + " -i '" + mtools_image(floppy) +
                               "' " + args,
                           &out);
    EXPECT_EQ(0, rc) << command << " " << args << ": " << out;
    return out;
}

std::string PreparedDrive::pc_file(const std::string& name, const std::string& content) {
    std::string path = folder_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string PreparedDrive::read_back(int floppy, const std::string& path) {
    std::string local = folder_.path() + "/read_back.bin";
    std::remove(local.c_str());
    mtools("mcopy -n", floppy, "'::" + path + "' '" + local + "'");
    std::ifstream in(local, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> names_of(const std::vector<FILEINFO>& list) {
    std::vector<std::string> names;
    for (const FILEINFO& f : list) names.push_back(f.name + (f.is_directory ? "/" : ""));
    return names;
}
