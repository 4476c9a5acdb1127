#!/usr/bin/perl
# Dumps an NTX index with XBase::Index (Debian libdbd-xbase-perl) as "key|recno" lines, in
# the index's order; with a second argument, from the first key >= that text on.
use strict;
use warnings;
use XBase::Index;

my ($file, $start) = @ARGV;
my $index = XBase::Index->new($file, type => 'C') or die XBase::Index->errstr;
if (defined $start) {
    $index->prepare_select_eq($start) or die $index->errstr;
} else {
    $index->prepare_select or die $index->errstr;
}
while (my ($key, $recno) = $index->fetch) {
    print "$key|$recno\n";
}
die $index->errstr if $index->errstr;
