'''python-dbusmock template: the parts of systemd's manager that quenrow uses.

Units live on object paths escaped the way systemd escapes them, are found with
LoadUnit or GetUnit, and answer the errors systemd answers (NoSuchUnit). Reload
rereads "<unit>.d/*.conf" below the unit directory given as template parameter
"unit_directory", so an account drop-in written by the program under test changes
the unit's User property just as a daemon-reload would.

Test control on the org.freedesktop.DBus.Mock interface:
  AddServiceUnit(name, active_state, sub_state, user)
  SetStateAfterStart(name, active_state, sub_state)   default: active/running
  SetCanReload(name, can_reload)                      the unit's CanReload (default false)
  SetRefusal(method, error_name, message)             StartUnit, StopUnit, ReloadUnit or Reload
  CallLog() -> as                                     "StartUnit zorbex.service", "Reload", ...
  SetUnitState(name, active_state, sub_state)         a change made elsewhere (systemctl, a crash)
  HoldReplies(method)                                 LoadUnit answers wait until ReleaseReplies
  ReleaseReplies() -> u                               sends the held answers, says how many

Unit property changes are announced with PropertiesChanged, as systemd does for
subscribed clients (Subscribe).
'''

import glob
import os

import dbus

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'org.freedesktop.systemd1'
MAIN_OBJ = '/org/freedesktop/systemd1'
MAIN_IFACE = 'org.freedesktop.systemd1.Manager'
UNIT_IFACE = 'org.freedesktop.systemd1.Unit'
SERVICE_IFACE = 'org.freedesktop.systemd1.Service'
SYSTEM_BUS = True

NO_SUCH_UNIT = 'org.freedesktop.systemd1.NoSuchUnit'


def load(mock, parameters):
    mock.units = {}
    mock.unit_file_users = {}
    mock.state_after_start = {}
    mock.refusals = {}
    mock.request_log = []
    mock.next_job = 1
    mock.held_methods = set()
    mock.held_replies = []
    mock.unit_directory = str(parameters.get('unit_directory', ''))
    mock.AddProperties(MAIN_IFACE, {'Version': dbus.String('252')})


def unit_path(name):
    # systemd's bus label escaping: every byte but [A-Za-z0-9] becomes _xx.
    label = ''.join(c if c.isascii() and c.isalnum() else f'_{ord(c):02x}' for c in name)
    return f'{MAIN_OBJ}/unit/{label}'


def add_unit_object(mock, name, load_state, active, sub, user):
    path = unit_path(name)
    if path in mockobject.objects:
        mock.RemoveObject(path)
    mock.AddObject(path, UNIT_IFACE, {
        'Id': dbus.String(name),
        'LoadState': dbus.String(load_state),
        'ActiveState': dbus.String(active),
        'SubState': dbus.String(sub),
        'CanReload': dbus.Boolean(False),
    }, [])
    mockobject.objects[path].AddProperties(SERVICE_IFACE, {'User': dbus.String(user)})
    return path


def set_state(mock, name, active, sub):
    mockobject.objects[mock.units[name]].UpdateProperties(
        UNIT_IFACE, {'ActiveState': dbus.String(active), 'SubState': dbus.String(sub)})


def check_refusal(mock, method):
    if method in mock.refusals:
        error_name, message = mock.refusals[method]
        raise dbus.exceptions.DBusException(message, name=error_name)


def known_unit(mock, name):
    name = str(name)
    if name not in mock.units:
        raise dbus.exceptions.DBusException(f'Unit {name} not found.', name=NO_SUCH_UNIT)
    return name


def new_job(mock):
    job = f'{MAIN_OBJ}/job/{mock.next_job}'
    mock.next_job += 1
    return dbus.ObjectPath(job)


def dropin_user(mock, name):
    user = None
    for conf in sorted(glob.glob(os.path.join(mock.unit_directory, name + '.d', '*.conf'))):
        with open(conf, encoding='utf-8') as f:
            for line in f:
                key, sep, value = line.strip().partition('=')
                if sep and key == 'User':
                    user = value
    return user


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='o', async_callbacks=('reply', 'error'))
def LoadUnit(self, name, reply, error):
    name = str(name)
    if name in self.units:
        path = self.units[name]
    else:
        # systemd answers a name without unit file with a stub unit in state "not-found".
        path = add_unit_object(self, name, 'not-found', 'inactive', 'dead', '')
    answer = lambda: reply(dbus.ObjectPath(path))
    if 'LoadUnit' in self.held_methods:
        self.held_replies.append(answer)
    else:
        answer()


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='o')
def GetUnit(self, name):
    name = str(name)
    if name not in self.units:
        raise dbus.exceptions.DBusException(f'Unit {name} not loaded.', name=NO_SUCH_UNIT)
    return dbus.ObjectPath(self.units[name])


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='o')
def StartUnit(self, name, _mode):
    self.request_log.append(f'StartUnit {name}')
    check_refusal(self, 'StartUnit')
    name = known_unit(self, name)
    set_state(self, name, *self.state_after_start.get(name, ('active', 'running')))
    return new_job(self)


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='o')
def StopUnit(self, name, _mode):
    self.request_log.append(f'StopUnit {name}')
    check_refusal(self, 'StopUnit')
    name = known_unit(self, name)
    set_state(self, name, 'inactive', 'dead')
    return new_job(self)


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='o')
def ReloadUnit(self, name, _mode):
    self.request_log.append(f'ReloadUnit {name}')
    check_refusal(self, 'ReloadUnit')
    name = known_unit(self, name)
    return new_job(self)


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='')
def Reload(self):
    self.request_log.append('Reload')
    check_refusal(self, 'Reload')
    for name, path in self.units.items():
        user = dropin_user(self, name)
        if user is None:
            user = self.unit_file_users[name]
        mockobject.objects[path].UpdateProperties(SERVICE_IFACE, {'User': dbus.String(user)})


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='')
def Subscribe(self):
    pass


@dbus.service.method(MOCK_IFACE, in_signature='sss', out_signature='')
def SetUnitState(self, name, active, sub):
    set_state(self, known_unit(self, name), str(active), str(sub))


@dbus.service.method(MOCK_IFACE, in_signature='ssss', out_signature='')
def AddServiceUnit(self, name, active, sub, user):
    name = str(name)
    self.units[name] = add_unit_object(self, name, 'loaded', str(active), str(sub), str(user))
    self.unit_file_users[name] = str(user)


@dbus.service.method(MOCK_IFACE, in_signature='sss', out_signature='')
def SetStateAfterStart(self, name, active, sub):
    self.state_after_start[str(name)] = (str(active), str(sub))


@dbus.service.method(MOCK_IFACE, in_signature='sb', out_signature='')
def SetCanReload(self, name, can_reload):
    mockobject.objects[self.units[str(name)]].UpdateProperties(UNIT_IFACE, {'CanReload': dbus.Boolean(can_reload)})


@dbus.service.method(MOCK_IFACE, in_signature='sss', out_signature='')
def SetRefusal(self, method, error_name, message):
    self.refusals[str(method)] = (str(error_name), str(message))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def CallLog(self):
    return dbus.Array(self.request_log, signature='s')


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def HoldReplies(self, method):
    self.held_methods.add(str(method))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='u')
def ReleaseReplies(self):
    held, self.held_replies = self.held_replies, []
    self.held_methods.clear()
    for answer in held:
        answer()
    return dbus.UInt32(len(held))
