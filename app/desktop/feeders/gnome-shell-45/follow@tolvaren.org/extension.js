// Tells the Tolvaren tray program which application is in front: on each
// change of the focused window, its application id goes to the program's
// SetForegroundApplication on the session bus. GNOME Shell 45 and later.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Shell from 'gi://Shell';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const BUS_NAME = 'org.tolvaren.Tolvaren';
const OBJECT_PATH = '/org/tolvaren/Tolvaren';
const INTERFACE_NAME = 'org.tolvaren.Tolvaren';
// The program takes ids of 1 to 255 bytes.
const MAX_ID_BYTES = 255;

// The desktop application id of the window's application (without
// ".desktop"), else its Wayland app_id or WM_CLASS.
function applicationIdOf(window) {
    if (!window)
        return '';
    const app = Shell.WindowTracker.get_default().get_window_app(window);
    let id = app ? app.get_id() || '' : '';
    if (id.endsWith('.desktop'))
        id = id.slice(0, -'.desktop'.length);
    // Windows without a desktop file get an id of the shell's own.
    if (!id || id.startsWith('window:'))
        id = window.get_gtk_application_id?.() || window.get_sandboxed_app_id?.() || window.get_wm_class() || '';
    while (new TextEncoder().encode(id).length > MAX_ID_BYTES)
        id = id.slice(0, -1);
    return id;
}

export default class FollowExtension extends Extension {
    enable() {
        this._reported = null;
        this._focusSignal = global.display.connect('notify::focus-window', () => this._report());
        // A program that starts (or starts again) is told the application in front at once.
        this._nameWatch = Gio.bus_watch_name(Gio.BusType.SESSION, BUS_NAME, Gio.BusNameWatcherFlags.NONE,
            () => {
                this._reported = null;
                this._report();
            }, null);
        this._report();
    }

    disable() {
        if (this._focusSignal)
            global.display.disconnect(this._focusSignal);
        if (this._nameWatch)
            Gio.bus_unwatch_name(this._nameWatch);
        this._focusSignal = 0;
        this._nameWatch = 0;
        this._reported = null;
    }

    _report() {
        const id = applicationIdOf(global.display.focus_window);
        if (!id || id === this._reported)
            return;
        this._reported = id;
        Gio.DBus.session.call(BUS_NAME, OBJECT_PATH, INTERFACE_NAME, 'SetForegroundApplication',
            new GLib.Variant('(s)', [id]), null, Gio.DBusCallFlags.NO_AUTO_START, -1, null,
            (connection, result) => {
                try {
                    connection.call_finish(result);
                } catch (e) {
                    // The program is not running: it is told when it starts.
                }
            });
    }
}
