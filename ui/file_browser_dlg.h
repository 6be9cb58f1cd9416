// The browser's own file dialog: the device's file system as a tree read one level at a
// time, a type list from a filter, a file name field and a read-only directory path.
// Used to open local pages, to choose where a download goes and where edited source is
// saved. After OK, GetPathName() is the directory path followed by the file name.
#pragma once
#include <string>
#include <vector>

#include "platform/dialog.h"

class CFileBrowserDlg : public Dialog {
  public:
    // Options given at construction.
    static constexpr unsigned kFileMustExist = 1;   // refuse a name that names no file
    static constexpr unsigned kOverwritePrompt = 2; // ask before choosing an existing file
    // Longest directory path, file name, chosen path and machine name, in characters.
    static constexpr size_t kMaxPath = 259;

    // `filter`: description|pattern pairs ended by an extra '|'.
    CFileBrowserDlg(std::u16string filter, unsigned options, Window* parent = nullptr);
    ~CFileBrowserDlg() override;

    void SetTitle(std::u16string caption) { m_strCaption = std::move(caption); }
    // The directory the tree shows at its root; "\" when none is given.
    void SetInitialDir(std::u16string directory) { m_strInitialDir = std::move(directory); }
    void SetInitialFile(std::u16string name) { m_strInitialFile = std::move(name); }

    // The chosen path (directory path + file name), valid after OK.
    std::u16string GetPathName() const { return m_strDirPath + m_strFileName; }
    const std::u16string& GetDirectoryPath() const { return m_strDirPath; }
    const std::u16string& GetFileName() const { return m_strFileName; }
    const std::u16string& GetMachineName() const { return m_strMachineName; }
    const std::u16string& GetCurrentExtension() const { return m_strExtension; }
    TreeItem GetRootItem() const { return m_hRoot; }

    // Item data of the tree: bit 1 a directory, bit 0 a directory already read.
    static constexpr uintptr_t kItemDirectory = 2;
    static constexpr uintptr_t kItemRead = 1;
    // Indices into the tree's image list (bitmaps 132, 133, 134).
    static constexpr int kImageOpenFolder = 0;
    static constexpr int kImageClosedFolder = 1;
    static constexpr int kImageDocument = 2;

    void DoDataExchange(DataExchange& dx) override {}
    bool OnInitDialog() override;
    void OnOK() override;

  private:
    void ReadMachineName();
    void FillTypeList();
    void BuildTree();
    void InsertRoot();
    void DeleteTree();
    void ReadDirectory(TreeItem target, const std::u16string& directory);
    std::u16string PathOfItem(TreeItem item);
    // The directory an item stands for, ending in a backslash.
    std::u16string DirectoryOfItem(TreeItem item);

    LResult OnTreeNotify(const NotifyHeader& header);
    LResult OnItemExpanding(unsigned action, TreeItem item);
    void OnSelectionChanged(TreeItem item);
    void OnTypeChanged();

    unsigned m_nOptions;
    std::u16string m_strFilter;
    std::u16string m_strCaption;
    std::u16string m_strInitialDir;
    std::u16string m_strInitialFile;
    std::u16string m_strInitialDirCopy; // what the root stands for, ends in a backslash
    std::u16string m_strExtension = u"*";
    std::u16string m_strMachineName;
    std::u16string m_strDirPath = u"\\";
    std::u16string m_strFileName;
    std::vector<std::u16string> m_typeExtensions; // one per item of the type list
    TreeItem m_hRoot = 0;
};
