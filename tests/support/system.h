#pragma once
// The few system services the test support needs, one file per system.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace orvtest {

// Sets or removes a variable of this process's environment.
void setEnvironment(const std::string& name, const std::string& value);
void unsetEnvironment(const std::string& name);

// A new empty folder with an unpredictable name below parent.
std::filesystem::path makeUniqueFolder(const std::filesystem::path& parent, const std::string& prefix);

// The system's own variables for the profile and temporary folders, pointed
// into a sandbox (none on POSIX, where the XDG variables do it).
std::map<std::string, std::filesystem::path> systemFolderVariables(const std::filesystem::path& home,
                                                                   const std::filesystem::path& temp);

// The system's own stores (registry, WIN.INI) pointed into a sandbox whose folder
// is root (none on POSIX, where $ORV_REGISTRY_DIR does it).
std::map<std::string, std::string> systemStoreVariables(const std::filesystem::path& root);
// Removes what those stores left outside the sandbox's folder.
void removeSystemStores(const std::filesystem::path& root);

// Runs a command through the system's shell; returns its exit code and stdout.
int runShell(const std::string& command, std::string* output);
// The system's side of runShell: the pipe from the command, and its exit code.
FILE* openShellPipe(const std::string& command);
int closeShellPipe(FILE* pipe);

// Makes a symbolic link at link to target (relative to the link's folder when relative), made as
// a folder link where target is a folder. Throws when no link results: Wine's CreateSymbolicLinkW
// reports success and makes nothing.
void makeSymlink(const std::filesystem::path& target, const std::filesystem::path& link);

// A command that succeeds when an executable of that name can be found.
std::string findToolCommand(const std::string& name);
// Why no peer tool runs here, or "" where they do.
std::string whyNoPeerTools();

} // namespace orvtest
