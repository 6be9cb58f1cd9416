// A private registry file and device root in a fresh temporary folder for one test.
#pragma once
#include <string>

class TempEnvironment {
  public:
    TempEnvironment();  // creates <tmp>/root and points the environment at it
    ~TempEnvironment(); // removes the folder and restores the environment
    TempEnvironment(const TempEnvironment&) = delete;
    TempEnvironment& operator=(const TempEnvironment&) = delete;

    const std::string& Dir() const { return m_dir; }           // the temporary folder
    const std::string& Root() const { return m_root; }         // host path of the device root
    const std::string& Registry() const { return m_registry; } // host path of the registry file
    // Host path of a device path like "\Temp\x".
    std::string HostPath(const std::string& devicePath) const;
    void WriteFile(const std::string& hostPath, const std::string& contents) const;
    std::string ReadFile(const std::string& hostPath) const;

  private:
    std::string m_dir, m_root, m_registry;
    std::string m_oldRegistry, m_oldRoot, m_oldCache;
    bool m_hadRegistry = false, m_hadRoot = false, m_hadCache = false;
};
