#include "app/help/HelpCommands.h"

#include "app/help/CAboutDlg.h"
#include "app/help/HelpIds.h"
#include "app/help/HelpWindow.h"
#include "app/help/WhatsThis.h"
#include "core/version/VersionInfo.h"
#include "platform/prompt/Prompt.h"
#include "platform/resources/CommandIds.h"
#include "platform/shellexec/OpenAddress.h"

#include <utility>

namespace help {

void ShowAboutBox(QWidget* parent) {
    CAboutDlg dialog(parent);
    dialog.DoModal();
}

void OpenHomePage() {
    const QString address = QLatin1String(vespera::kHomePage);
    // Without a web browser (or with none the desktop knows) nothing else
    // tells the user that the command did nothing.
    if (!platform::OpenWebAddress(address))
        platform::Ask(
            platform::PromptIcon::Warning, platform::PromptButtons::Ok,
            QStringLiteral("The home page %1 could not be opened: no web browser is set up to open it.").arg(address));
}

HelpCommands::HelpCommands(std::function<QWidget*()> parent) : parent_(std::move(parent)) {
    auto owner = [this] { return parent_ ? parent_() : nullptr; };
    OnCommand(ID_APP_ABOUT, [owner] { ShowAboutBox(owner()); });
    OnCommand(ID_HOME_PAGE, [] { OpenHomePage(); });
    // Every help request of the framework opens the help at its contents.
    for (int id : {ID_HELP, ID_HELP_FINDER, ID_HELP_INDEX, ID_DEFAULT_HELP})
        OnCommand(id, [owner] { ShowHelp(owner()); });
    OnCommand(ID_CONTEXT_HELP, [] { EnterWhatsThisMode(); });
}

}  // namespace help
