# Where the end-to-end tests find their tools and put their files: read from
# the environment that tests/e2e/CMakeLists.txt gives every test.
import os
import shutil
from pathlib import Path


class ConfigError(Exception):
    pass


def _path(name):
    value = os.environ.get(name)
    if not value:
        raise ConfigError(f"{name} is not set; run the end-to-end tests through ctest")
    return Path(value)


class Config:
    def __init__(self):
        self.source_dir = _path("E2E_SOURCE_DIR")
        self.work_dir = _path("E2E_WORK_DIR")
        self.template = _path("E2E_PREFIX_TEMPLATE")
        self.locpath = _path("E2E_LOCPATH")
        self.win32_dir = _path("E2E_WIN32_DIR")
        self.pack = Path(os.environ.get("E2E_PACK", ""))
        for locale in ("ja_JP.UTF-8", "zh_TW.UTF-8"):
            # Without them Wine garbles Japanese and Chinese file names.
            if not (self.locpath / locale).is_dir():
                raise ConfigError(f"no compiled {locale} locale in {self.locpath}; run scripts/setup.sh")

    def installer_stub(self):
        return _existing_file(self.win32_dir / "src/app/win32/installer.exe", "installer.exe")

    def driver(self):
        return _existing_file(self.win32_dir / "tests/e2e/driver/driver.exe", "driver.exe")

    def launch_probe(self):
        return _existing_file(self.win32_dir / "tests/e2e/driver/launch_probe.exe", "launch_probe.exe")

    def dialog_sample(self):
        return _existing_file(self.win32_dir / "tests/e2e/driver/dialog_sample.exe", "dialog_sample.exe")

    def pack_tool(self):
        return _existing_file(self.pack, "pack")

    def messages_def(self):
        return self.source_dir / "src/messages/messages.def"


def _existing_file(path, what):
    if not path.is_file():
        raise ConfigError(f"{what} not found at {path}; build the win32 and native presets first")
    return path


def require_programs(*names):
    for name in names:
        if shutil.which(name) is None:
            raise ConfigError(f"{name} is not installed; run scripts/setup.sh")
