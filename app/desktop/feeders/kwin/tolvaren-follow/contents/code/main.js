// Tells the Tolvaren tray program which application is in front: each
// window that becomes active has its application id (its desktop file's
// name, else its window class) sent to SetForegroundApplication on the
// session bus. Plasma 5 (clientActivated) and 6 (windowActivated).
var reported = "";

function report(window) {
    if (!window)
        return;
    var id = String(window.desktopFileName || window.resourceClass || window.resourceName || "");
    if (id === "" || id === reported)
        return;
    reported = id;
    callDBus("org.tolvaren.Tolvaren", "/org/tolvaren/Tolvaren", "org.tolvaren.Tolvaren",
             "SetForegroundApplication", id.substring(0, 255));
}

if (workspace.windowActivated)
    workspace.windowActivated.connect(report);
else
    workspace.clientActivated.connect(report);
report(workspace.activeWindow || workspace.activeClient);
