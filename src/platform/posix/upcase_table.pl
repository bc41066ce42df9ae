#!/usr/bin/perl
# Writes upcase_table.hpp, the upper-case letters with which NTFS compares
# names: each UTF-16 code unit of the Basic Multilingual Plane that has a
# simple upper-case mapping (field 12 of UnicodeData.txt) maps to it when the
# mapping is one-to-one, that is when the upper-case letter's simple
# lower-case mapping (field 13) leads back. So micro sign, dotless i, long s,
# final sigma and the title-case digraphs stay as they are, as on NTFS, and
# no letter maps to several (German sharp s stays sharp s). The mappings are
# written as runs of one stride and one offset, each with a comment.
#
# The data is the Unicode Character Database of Debian's unicode-data
# package; the build does not need it, only a change of the table does.
# Usage: upcase_table.pl [FOLDER] > upcase_table.hpp
# FOLDER holds UnicodeData.txt and Blocks.txt (/usr/share/unicode by default).
use strict;
use warnings;

my $folder = $ARGV[0] // '/usr/share/unicode';
binmode(STDOUT, ':encoding(UTF-8)');

my (%upper, %lower);
open(my $data, '<', "$folder/UnicodeData.txt") or die "$folder/UnicodeData.txt: $!\n";
while (<$data>) {
    my @field = split /;/, $_, -1;
    my $code = hex $field[0];
    $upper{$code} = hex $field[12] if $field[12] ne '';
    $lower{$code} = hex $field[13] if $field[13] ne '';
}
close $data;

my ($version, @blocks);
open(my $block_list, '<', "$folder/Blocks.txt") or die "$folder/Blocks.txt: $!\n";
while (<$block_list>) {
    $version = $1 if /^# Blocks-([\d.]+)\.txt/;
    push @blocks, [hex $1, hex $2, $3] if /^([0-9A-F]+)\.\.([0-9A-F]+); (.+?)\s*$/;
}
close $block_list;
die "no version in $folder/Blocks.txt\n" unless defined $version;

sub block_of {
    my ($code) = @_;
    for my $block (@blocks) {
        return $block->[2] if $code >= $block->[0] && $code <= $block->[1];
    }
    die sprintf("U+%04X lies in no block\n", $code);
}

my @mapped = grep { $_ <= 0xFFFF && defined $lower{$upper{$_}} && $lower{$upper{$_}} == $_ } sort { $a <=> $b } keys %upper;
for my $code (@mapped) {
    die sprintf("U+%04X maps beyond the plane\n", $code) if $upper{$code} > 0xFFFF;
}

# A run takes the next mapped unit while it lies one stride on, with the same
# offset; the stride is 1 or 2, which every run of letters in the data has.
my @runs;
for (my $i = 0; $i < @mapped;) {
    my $first = $mapped[$i];
    my $offset = $upper{$first} - $first;
    my ($last, $stride) = ($first, 1);
    my $j = $i + 1;
    if ($j < @mapped && $upper{$mapped[$j]} - $mapped[$j] == $offset && $mapped[$j] - $first <= 2) {
        $stride = $mapped[$j] - $first;
        while ($j < @mapped && $mapped[$j] == $last + $stride && $upper{$mapped[$j]} - $mapped[$j] == $offset) {
            $last = $mapped[$j];
            ++$j;
        }
    }
    push @runs, [$first, $last, $stride, $offset];
    $i = $j;
}

# The runs give back every mapping and nothing else.
my %given;
for my $run (@runs) {
    my ($first, $last, $stride, $offset) = @$run;
    for (my $code = $first; $code <= $last; $code += $stride) {
        $given{$code} = $code + $offset;
    }
}
die "the runs do not give the mappings back\n"
    unless keys %given == @mapped && !grep { ($given{$_} // -1) != $upper{$_} } @mapped;

my @rows;
for my $run (@runs) {
    my ($first, $last, $stride, $offset) = @$run;
    my $letters = chr($first) . ' -> ' . chr($first + $offset);
    $letters = chr($first) . '..' . chr($last) . ' -> ' . chr($first + $offset) . '..' . chr($last + $offset)
        if $last != $first;
    $letters .= ', every second' if $stride == 2;
    my $block = block_of($first);
    $block .= ' to ' . block_of($last) if block_of($last) ne $block;
    push @rows, [sprintf('{0x%04X, 0x%04X, %d, %d},', $first, $last, $stride, $offset), "$letters ($block)"];
}
my $width = 0;
for my $row (@rows) {
    $width = length $row->[0] if length $row->[0] > $width;
}

print <<"END";
// Made by upcase_table.pl from the Unicode Character Database $version; do
// not change it by hand.
#pragma once

#include <cstdint>

// The code units of the Basic Multilingual Plane that NTFS upcases: from
// `first` to `last`, every `stride`-th unit becomes itself plus `offset`.
// The others, and every surrogate, stay as they are.
struct upcase_run {
    std::uint16_t first;
    std::uint16_t last;
    std::uint8_t stride;
    std::int32_t offset;
};

inline constexpr upcase_run upcase_runs[] = {
END
for my $row (@rows) {
    printf "    %-*s  // %s\n", $width, $row->[0], $row->[1];
}
print "};\n";
