// Runs the GNOME Shell extension outside the shell: the shell's display and
// window tracker are stood in for, focus moves between windows, and the
// extension's calls go out on the session bus for the test to watch.
//
//   gjs -m gnome_extension_harness.js legacy|module EXTENSION_FOLDER
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import System from 'system';

const [form, folder] = ARGV;

// A window: the id the shell's tracker gives its application, and its WM_CLASS.
class StandInWindow {
    constructor(appId, wmClass) {
        this.appId = appId;
        this.wmClass = wmClass;
    }
    get_wm_class() { return this.wmClass; }
    get_sandboxed_app_id() { return null; }
}
globalThis.standInShell = {
    WindowTracker: {
        get_default: () => ({
            get_window_app: window => (window.appId ? {get_id: () => window.appId} : null),
        }),
    },
};
const handlers = new Map();
let nextHandler = 1;
const display = {
    focus_window: null,
    connect(signal, callback) {
        handlers.set(nextHandler, {signal, callback});
        return nextHandler++;
    },
    disconnect(id) { handlers.delete(id); },
    focus(window) {
        this.focus_window = window;
        for (const {signal, callback} of [...handlers.values()]) {
            if (signal === 'notify::focus-window')
                callback();
        }
    },
};
globalThis.global = {display};

function read(path) {
    return new TextDecoder().decode(GLib.file_get_contents(path)[1]);
}

let extension;
if (form === 'legacy') {
    // The old import style: `imports.gi` is the harness's, with the stand-in Shell.
    const init = new Function('imports', `${read(`${folder}/extension.js`)}\nreturn init;`)(
        {gi: {Gio, GLib, Shell: globalThis.standInShell}});
    extension = init();
} else {
    // The module form, its shell imports pointed at stand-ins beside a copy.
    const copy = GLib.dir_make_tmp('extension-XXXXXX');
    const text = read(`${folder}/extension.js`)
        .replace("'gi://Shell'", "'./shell.js'")
        .replace("'resource:///org/gnome/shell/extensions/extension.js'", "'./extension-base.js'");
    GLib.file_set_contents(`${copy}/extension.js`, text);
    GLib.file_set_contents(`${copy}/shell.js`, 'export default globalThis.standInShell;\n');
    GLib.file_set_contents(`${copy}/extension-base.js`,
        'export class Extension { constructor(metadata) { this.metadata = metadata; } }\n');
    const module = await import(`file://${copy}/extension.js`);
    extension = new module.default({uuid: 'follow@tolvaren.org', path: folder});
}

const steam = new StandInWindow('steam.desktop', 'Steam');
display.focus(steam);
extension.enable();                                          // steam
display.focus(steam);                                        // the same: nothing
display.focus(new StandInWindow('window:12', 'Navigator'));  // no desktop file: WM_CLASS
display.focus(null);                                         // nothing in front: nothing
display.focus(new StandInWindow(null, 'org.gnome.Terminal'));
extension.disable();
display.focus(new StandInWindow('after-disable.desktop', 'After'));
if (handlers.size !== 0) {
    printerr(`the extension left ${handlers.size} signal handlers connected`);
    System.exit(1);
}

// The calls are asynchronous: give them time to leave.
const loop = new GLib.MainLoop(null, false);
GLib.timeout_add(GLib.PRIORITY_DEFAULT, 500, () => {
    loop.quit();
    return GLib.SOURCE_REMOVE;
});
loop.run();
print('harness done');
