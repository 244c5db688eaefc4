# config.xml texts for the system tests (sourced, bash), in the form quenrow writes.

# task_xml NAME EXE PARAM TYPE INTERVAL_SECONDS: a task with an interval only (flag 1).
task_xml() {
    printf '<task><name>%s</name><exe>%s</exe><param>%s</param><visible>0</visible><type>%s</type><flag>1</flag>' \
        "$1" "$2" "$3" "$4"
    printf '<interval><sec>%s</sec><min>0</min><hour>0</hour></interval>' "$5"
    printf '<start><sec>-1</sec><min>-1</min><hour>-1</hour></start><stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop>'
    printf '<day>1,1,1,1,1,1,1</day></task>'
}

# config_xml TASKS_XML: the whole file around a task list, without mail servers.
config_xml() {
    printf '<?xml version="1.0"?>\n<settings><front_settings><mail_subject>plandrel</mail_subject><mail_text/></front_settings>'
    printf '<smtp><servers><sender/></servers><recievers/></smtp><task_list>%s</task_list></settings>\n' "$1"
}
