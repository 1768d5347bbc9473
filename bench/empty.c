/* An empty program: its run time is the cost of starting and ending a process with this linking. */
int main(void)
{
    return 0;
}
