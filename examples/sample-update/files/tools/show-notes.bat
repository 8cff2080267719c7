@echo off
rem Shows the update notes after an update.
type "%~dp0..\readme.txt"
