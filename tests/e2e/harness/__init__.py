# Support library of the end-to-end tests: Wine sessions, the automation
# driver, the message table, packages made with pack, file trees.
